// Shows the last crash at start until the user closes it.
import { useEffect, useRef, useState } from 'react';
import { Modal, Pressable, Text, View } from 'react-native';
import { detailDialogue, effacerDernierCrash, lireDernierCrash, signalerBug, type DernierCrash } from '../lib/crash';
import { copyText } from '../lib/clipboard';
import { useModalFocus } from '../lib/modalView';
import { BoiteDetail, BoutonContour, CRASH } from './ErrorBoundary';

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
  const box = useRef<View>(null);
  useModalFocus(!!crash, () => box.current as unknown as HTMLElement | null);

  if (!crash) return null;
  const detail = detailDialogue(crash);
  return (
    <Modal transparent animationType="fade" visible onRequestClose={() => undefined}>
      <View
        style={{ flex: 1, backgroundColor: 'rgba(0,0,0,0.6)', padding: 24, alignItems: 'center', justifyContent: 'center' }}
      >
        <View
          ref={box}
          testID="last-crash"
          style={{ width: '100%', maxWidth: 420, backgroundColor: CRASH.bg, borderRadius: 16, padding: 20, gap: 12 }}
        >
          <Text style={{ fontSize: 16, fontWeight: '600', color: CRASH.title }}>Un plantage a été détecté</Text>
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
    </Modal>
  );
}
