import { notify } from './dialogs';
import { estDansShell, openUrl } from './shell';

export interface LienOptions {
  /** Title of the notice. */
  titre?: string;
  /** Line before the address. */
  explication?: string;
  /** Labels of the copy and close buttons (the web view draws its own). */
  copier?: string;
  fermer?: string;
}

export const TITRE_LIEN_PAR_DEFAUT = "Impossible d'ouvrir le lien";
export const EXPLICATION_LIEN_PAR_DEFAUT = "Aucune application ne peut l'ouvrir sur cet appareil :";

/** Addresses handed to the system; anything else (javascript:, file:, …) is only offered for copy. */
export const SCHEMES_OUVRABLES: readonly string[] = ['http:', 'https:', 'mailto:', 'tel:'];

/** Shows the address (or the caller's text) so that the user can copy it. */
export function proposerCopie(texte: string, options: LienOptions = {}): void {
  const titre = options.titre ?? TITRE_LIEN_PAR_DEFAUT;
  const explication = options.explication ?? EXPLICATION_LIEN_PAR_DEFAUT;
  notify(titre, `${explication}\n\n${texte}`);
}

function resoudre(adresse: string): URL | null {
  try {
    const base = typeof window !== 'undefined' && window.location ? window.location.href : undefined;
    return new URL(adresse, base);
  } catch {
    return null;
  }
}

/** Opens the address; on failure shows the copy notice. Never throws. */
export async function ouvrirLien(adresse: string, options: LienOptions = {}, texteEchec?: string): Promise<void> {
  const echec = () => proposerCopie(texteEchec ?? adresse, options);
  const url = resoudre(adresse);
  if (!url || !SCHEMES_OUVRABLES.includes(url.protocol)) {
    echec();
    return;
  }
  try {
    if (estDansShell()) {
      await openUrl(url.href);
    } else if (url.protocol === 'tel:') {
      window.location.href = url.href;
    } else {
      window.open(url.href, '_blank', 'noopener');
    }
  } catch {
    echec();
  }
}
