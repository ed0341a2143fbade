// The frame of a screen still to come: its title and a way back.
import type { ReactNode } from 'react';
import { Text } from 'react-native';
import { useTranslation } from 'react-i18next';
import EcranReglage from './EcranReglage';
import { useColors } from '../session/theme';

interface Props {
  titreKey: string;
  titre: string;
  detail?: string;
  children?: ReactNode;
}

export default function EcranProvisoire({ titreKey, titre, detail, children }: Props) {
  const { t } = useTranslation();
  const colors = useColors();
  return (
    <EcranReglage titre={t(titreKey, titre)}>
      {detail ? <Text style={{ marginTop: 24, color: colors.textMuted, fontSize: 13 }}>{detail}</Text> : null}
      {children}
    </EcranReglage>
  );
}
