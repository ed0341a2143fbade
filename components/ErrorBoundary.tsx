// Catches a failure while drawing, keeps its details on the device and offers copy, mail and retry.
import { Component, Fragment, type ErrorInfo, type ReactNode } from 'react';
import { Pressable, ScrollView, Text, View } from 'react-native';
import { Feather } from '@expo/vector-icons';
import { copyText } from '../lib/clipboard';
import { captureException, detailEcran, sauvegarderCrash, signalerBug, texteDetail } from '../lib/crash';

export const CRASH = {
  bg: '#0d0e14',
  title: '#ede8e0',
  text: '#7b7d99',
  box: '#13151e',
  boxBorder: 'rgba(255,255,255,0.08)',
  boxText: '#e0785e',
  accent: '#f0a020',
};

interface State {
  erreur: Error | null;
  info: string | null;
  copie: boolean;
  generation: number;
}

export function BoutonContour({ label, onPress }: { label: string; onPress: () => void }) {
  return (
    <Pressable
      onPress={onPress}
      accessibilityRole="button"
      style={{
        height: 40,
        paddingHorizontal: 20,
        borderRadius: 10,
        borderWidth: 1,
        borderColor: CRASH.accent,
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      <Text style={{ fontSize: 13, fontWeight: '600', color: CRASH.accent }}>{label}</Text>
    </Pressable>
  );
}

export function BoiteDetail({ text, maxHeight }: { text: string; maxHeight: number }) {
  return (
    <ScrollView
      style={{
        alignSelf: 'stretch',
        maxHeight,
        borderRadius: 8,
        backgroundColor: CRASH.box,
        borderWidth: 1,
        borderColor: CRASH.boxBorder,
      }}
      contentContainerStyle={{ padding: 12 }}
    >
      <Text selectable style={{ color: CRASH.boxText, fontSize: 11, fontFamily: 'monospace' }}>
        {text}
      </Text>
    </ScrollView>
  );
}

export default class ErrorBoundary extends Component<{ children?: ReactNode }, State> {
  state: State = { erreur: null, info: null, copie: false, generation: 0 };

  static getDerivedStateFromError(erreur: Error): Partial<State> {
    return { erreur };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    const componentStack = info?.componentStack ?? '';
    void sauvegarderCrash(error, componentStack);
    this.setState({ info: componentStack });
    captureException(error, { componentStack });
  }

  private reessayer = () => {
    // A new generation mounts the whole interface afresh.
    this.setState((s) => ({ erreur: null, info: null, copie: false, generation: s.generation + 1 }));
  };

  render() {
    const { erreur, info, copie, generation } = this.state;
    if (!erreur) return <Fragment key={generation}>{this.props.children}</Fragment>;
    const detail = texteDetail(erreur, info);
    return (
      <View
        testID="crash-screen"
        style={{ flex: 1, backgroundColor: CRASH.bg, alignItems: 'center', justifyContent: 'center', paddingHorizontal: 32, gap: 12 }}
      >
        <Feather name="alert-triangle" size={32} color={CRASH.accent} />
        <Text style={{ marginTop: 4, fontSize: 17, fontWeight: '600', color: CRASH.title, textAlign: 'center' }}>
          Une erreur inattendue est survenue
        </Text>
        <Text style={{ fontSize: 14, lineHeight: 20, color: CRASH.text, textAlign: 'center' }}>
          Rien n'est perdu : tes cartes et tâches restent enregistrées côté serveur. Réessaie, et si ça se reproduit,
          copie le détail ci-dessous et transmets-le.
        </Text>
        <BoiteDetail text={detailEcran(erreur)} maxHeight={200} />
        <BoutonContour
          label={copie ? 'Copié !' : 'Copier le détail'}
          onPress={() => {
            void copyText(detail).then((ok) => ok && this.setState({ copie: true }));
          }}
        />
        <BoutonContour label="Signaler par mail" onPress={() => void signalerBug(detail)} />
        <Pressable
          onPress={this.reessayer}
          accessibilityRole="button"
          style={{
            marginTop: 4,
            height: 48,
            paddingHorizontal: 24,
            borderRadius: 12,
            backgroundColor: CRASH.accent,
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          <Text style={{ fontSize: 14, fontWeight: '600', color: CRASH.bg }}>Réessayer</Text>
        </Pressable>
      </View>
    );
  }
}
