// Shows the last crash at start until the user closes it.
import { useEffect, useState } from 'react';
import { Pressable, Text, View } from 'react-native';
import { detailDialogue, effacerDernierCrash, lireDernierCrash, signalerBug, type DernierCrash } from '../lib/crash';
import { copyText } from '../lib/clipboard';
import { dialogRole, useDialog } from '../lib/modalView';
import { BoiteDetail, BoutonContour, CRASH } from './ErrorBoundary';
import { ModalLayer } from './ModalLayer';

const TITRE = 'Un plantage a été détecté';

export function dateCrash(iso: string): string {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? iso : d.toLocaleString('fr-FR');
}

export default function DernierCrashModal() {
  const [crash, setCrash] = useState<DernierCrash | null>(null);
  const [copie, setCopie] = useState(false);

  useEffect(() => {
    let alive = true;
    lireDernierCrash().then((c) => {
      if (alive) setCrash(c);
    });
    return () => {
      alive = false;
    };
  }, []);
  // Escape puts the notice away for this start only: the record stays until "Fermer".
  const box = useDialog<View>(!!crash, () => setCrash(null));

  if (!crash) return null;
  const detail = detailDialogue(crash);
  return (
    <ModalLayer animationType="fade">
      <View
        style={{ flex: 1, backgroundColor: 'rgba(0,0,0,0.6)', padding: 24, alignItems: 'center', justifyContent: 'center' }}
      >
        <View
          ref={box}
          {...dialogRole(TITRE, 'alertdialog')}
          testID="last-crash"
          style={{ width: '100%', maxWidth: 420, backgroundColor: CRASH.bg, borderRadius: 16, padding: 20, gap: 12 }}
        >
          <Text style={{ fontSize: 16, fontWeight: '600', color: CRASH.title }}>{TITRE}</Text>
          <Text style={{ fontSize: 13, lineHeight: 18, color: CRASH.text }}>
            {dateCrash(crash.date)} - voici le détail, pratique à transmettre.
          </Text>
          <BoiteDetail text={detail} maxHeight={220} />
          <BoutonContour
            label={copie ? 'Copié !' : 'Copier le détail'}
            onPress={() => void copyText(detail).then((ok) => ok && setCopie(true))}
          />
          <BoutonContour label="Signaler par mail" onPress={() => void signalerBug(detail)} />
          <Pressable
            onPress={() => {
              void effacerDernierCrash();
              setCrash(null);
            }}
            accessibilityRole="button"
            style={{ height: 46, borderRadius: 12, backgroundColor: CRASH.accent, alignItems: 'center', justifyContent: 'center' }}
          >
            <Text style={{ fontSize: 14, fontWeight: '600', color: CRASH.bg }}>Fermer</Text>
          </Pressable>
        </View>
      </View>
    </ModalLayer>
  );
}
