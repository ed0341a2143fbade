// The label sheet: a label's name and one of the edit colours.
import { ActivityIndicator, Pressable, Text, TextInput, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import i18n from '../../../i18n';
import { LABEL_EDIT_COLORS } from '../../../lib/projects/rules';
import { useColors } from '../../../session/theme';
import { Sheet } from '../parts';
import { styles } from './styles';
import type { LabelWrites } from './useLabelWrites';

export function LabelSheet({ sheet }: { sheet: LabelWrites['sheet'] }) {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const empty = !sheet.name.trim();
  return (
    <Sheet visible={sheet.editing !== null} title={t('projectSettings.editLabelTitle')} onClose={sheet.close} testID="label-sheet">
      <Text style={[styles.sheetTitle, { color: c.textMuted }]}>{t('projectSettings.editLabelTitle')}</Text>
      <TextInput
        value={sheet.name}
        onChangeText={sheet.setName}
        placeholder={t('projectSettings.labelNamePlaceholder')}
        placeholderTextColor={c.placeholder}
        returnKeyType="done"
        onSubmitEditing={sheet.save}
        autoFocus
        style={[styles.field, { color: c.text, borderColor: c.brand }]}
        testID="label-name"
      />
      <View style={styles.colors}>
        {LABEL_EDIT_COLORS.map((col) => (
          <Pressable
            key={col}
            onPress={() => sheet.setColor(col)}
            accessibilityRole="radio"
            accessibilityLabel={col}
            aria-checked={sheet.color === col}
            style={[styles.swatch, { backgroundColor: col }, sheet.color === col ? { borderWidth: 3, borderColor: c.text } : null]}
          />
        ))}
      </View>
      <Pressable
        onPress={sheet.save}
        disabled={sheet.saving || empty}
        accessibilityRole="button"
        style={[styles.button, { backgroundColor: c.brand, marginTop: 12, opacity: empty ? 0.4 : 1 }]}
        testID="label-save"
      >
        {sheet.saving ? <ActivityIndicator color={c.white} /> : <Text style={{ fontSize: 15, fontWeight: '700', color: c.white }}>{t('common.save')}</Text>}
      </Pressable>
    </Sheet>
  );
}
