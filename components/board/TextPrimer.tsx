// Lays out an invisible zero-width space in each of the board's text styles while its columns
// load. The web view looks a font up in the system's font configuration the first time a page uses
// its size and weight, about a millisecond each; the board's first frame used a dozen at once, and
// those looks-up now happen while the answers are on their way.
import { memo } from 'react';
import { StyleSheet, Text, View, type StyleProp, type TextStyle } from 'react-native';

export const TextPrimer = memo(function TextPrimer({ styles: sample }: { styles: readonly StyleProp<TextStyle>[] }) {
  return (
    <View style={styles.hidden} pointerEvents="none" aria-hidden>
      {sample.map((s, i) => (
        <Text key={i} style={s}>
          {'\u200b'}
        </Text>
      ))}
    </View>
  );
});

const styles = StyleSheet.create({
  hidden: { position: 'absolute', top: 0, left: 0, width: 0, height: 0, overflow: 'hidden', opacity: 0 },
});
