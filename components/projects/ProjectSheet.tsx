// The sheet that creates or edits a project: its title, the name and description fields, what the
// caller adds under them, the error line and the main button.
import type { ReactNode } from 'react';
import { ActivityIndicator, Pressable, Text, TextInput } from 'react-native';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import type { FieldText } from '../../lib/fieldText';
import { controlEnterSubmits, enterSubmits } from '../../lib/formKeys';
import { useColors } from '../../session/theme';
import { Sheet, sheetStyles } from './parts';

export function ProjectSheet({
  kind,
  visible,
  onClose,
  title,
  name,
  description,
  onDescription,
  error,
  saving,
  submitLabel,
  onSubmit,
  children,
}: {
  /** Prefix of the test ids: "create" or "edit". */
  kind: string;
  visible: boolean;
  onClose: () => void;
  title: string;
  /** The name's field, which keeps its own text. */
  name: FieldText;
  description: string;
  onDescription: (text: string) => void;
  error: string;
  saving: boolean;
  submitLabel: string;
  onSubmit: () => void;
  children?: ReactNode;
}) {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const submit = () => {
    if (!saving) onSubmit();
  };
  return (
    <Sheet visible={visible} title={title} onClose={onClose} testID={`${kind}-sheet`}>
      <Text style={[sheetStyles.title, { color: c.textMuted }]}>{title.toUpperCase()}</Text>
      <TextInput
        ref={name.ref}
        defaultValue={name.read()}
        onChangeText={name.onChangeText}
        placeholder={t('projects.projectName')}
        placeholderTextColor={c.placeholder}
        accessibilityLabel={t('a11y.projectName')}
        autoFocus
        {...enterSubmits(submit)}
        style={[sheetStyles.field, { color: c.text, borderColor: c.brand }]}
        testID={`${kind}-name`}
      />
      <TextInput
        value={description}
        onChangeText={onDescription}
        placeholder={t('projects.description')}
        placeholderTextColor={c.placeholder}
        multiline
        {...controlEnterSubmits(submit)}
        style={[sheetStyles.field, { color: c.text, borderColor: c.brand, height: 64, marginTop: 10 }]}
        testID={`${kind}-description`}
      />
      {children}
      {error ? (
        <Text style={[sheetStyles.error, { color: c.brandText }]} testID={`${kind}-error`}>
          {error}
        </Text>
      ) : null}
      <Pressable onPress={onSubmit} disabled={saving} accessibilityRole="button" style={[sheetStyles.button, { backgroundColor: c.brand }]} testID={`${kind}-submit`}>
        {saving ? <ActivityIndicator color={c.white} /> : <Text style={[sheetStyles.buttonText, { color: c.white }]}>{submitLabel}</Text>}
      </Pressable>
    </Sheet>
  );
}
