// The area around a sheet or dialog: a click there closes it. It takes no focus (a modal that
// looks for something to focus would land on it, out of sight); the keyboard closes with Escape.
import { View, type StyleProp, type ViewStyle } from 'react-native';

export function Backdrop({ onPress, style, testID }: { onPress: () => void; style: StyleProp<ViewStyle>; testID?: string }) {
  return <View style={style} aria-hidden testID={testID} {...({ onClick: onPress } as object)} />;
}
