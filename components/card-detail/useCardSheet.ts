// The sheet's data: the card's detail, comments and activities and the project context, loaded once per
// opening through the card's query module, and the operations every section shares.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { UseQueryResult } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { estProprietaireDuProjet } from '../../lib/cotisation';
import { useColors } from '../../session/theme';
import { isMade, useStillShown } from '../../queries/write';
import { useAuthStore } from '../../stores/auth';
import { asList, sortLabels, type Card, type CardUpdate, type Column, type Comment, type Label, type ProjectMember } from '../../lib/records';
import { cardDetailKeys, cardFieldsRoad, cardLoaders, useCardSheetQueries, useCardWrites, useSheetApi } from '../../queries/cardDetail';
import { commentsKey, loadComments } from '../../queries/comments';
import type { SheetCtx } from './sheetContext';
import { sheetWayOut } from './unsentText';
import { notify } from '../../lib/dialogs';

export interface CardSheetInput {
  card: Card;
  /** For the images and downloads of the sheet's attachments and avatars; server data goes through the queries. */
  token: string;
  serverUrl: string;
  projectId: string;
  bottomInset: number;
  /** How many of the sheet's fields hold typed text not yet sent (kept by the frame across openings). */
  unsent: { current: number };
  onClose: () => void;
  onCardUpdated: (partial: Partial<Card> & { id: string }) => void;
  onCardDeleted: (cardId: string) => void;
  onNeedRefetch: () => void;
}

/** The error's text form for the notices: its name, a colon, a blank and its message. */
export function errorText(e: unknown): string {
  if (e instanceof Error) return `${e.name}: ${e.message}`;
  return String(e);
}

/** The data and shared operations of one opening of the sheet; the host remounts it per card id. */
export function useCardSheet(input: CardSheetInput): SheetCtx {
  const { card, projectId, onCardUpdated, serverUrl, token } = input;
  const cardId = card.id;
  const colors = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const userName = useAuthStore((s) => s.user?.name ?? null);
  const [openedAt] = useState(() => Date.now());
  // Set once the detail came from somewhere else than the opening's full load (a save or a reload).
  const [adopted, setAdopted] = useState(false);

  const [cardQ, commentsQ, activitiesQ, labelsQ, projectQ] = useCardSheetQueries(cardId, projectId);
  const fresh = (q: UseQueryResult<unknown>) => q.isSuccess && q.dataUpdatedAt >= openedAt;

  // The detail counts once all three loads of this opening succeeded (or a save supplied it).
  const cardLoaded = fresh(cardQ) && (adopted || (fresh(commentsQ) && fresh(activitiesQ)));
  const detail = cardLoaded ? (cardQ.data ?? null) : null;
  const comments = cardLoaded ? asList<any>(commentsQ.data) : [];
  const activities = cardLoaded ? asList<any>(activitiesQ.data) : [];
  const loading = cardQ.isFetching || commentsQ.isFetching || activitiesQ.isFetching;

  // The moment a load (not a local change) delivered the detail: the stopwatch sets itself up from it.
  const [detailLoadedAt, setDetailLoadedAt] = useState(0);
  const wasLoading = useRef(false);
  useEffect(() => {
    if (wasLoading.current && !loading && detail) setDetailLoadedAt(Date.now());
    wasLoading.current = loading;
  }, [loading, detail]);

  const projectLoaded = fresh(projectQ) && fresh(labelsQ);
  const project = projectLoaded ? projectQ.data : null;
  const projectLabels = useMemo(() => (projectLoaded ? sortLabels(asList<Label>(labelsQ.data)) : []), [projectLoaded, labelsQ.data]);
  const projectMembers = useMemo(() => (projectLoaded ? asList<ProjectMember>(project?.members) : []), [projectLoaded, project]);
  const projectColumns = useMemo(() => (projectLoaded ? asList<Column>(project?.columns) : []), [projectLoaded, project]);
  const readOnly = projectLoaded && project?.read_only === true;
  const owner = projectLoaded && estProprietaireDuProjet(projectMembers, userId);

  const api = useSheetApi(readOnly);

  const detailRef = useRef(detail);
  detailRef.current = detail;
  const adopt = useCallback(() => setAdopted(true), []);
  const cardWrites = useCardWrites(api, { cardId, projectId, current: () => detailRef.current, adopt, onCardUpdated });
  const { reloadCard, readFresh, silentApi, session } = cardWrites;

  const { updateDetail, setProjectLabels } = cardWrites;

  const writes = cardWrites.creates;
  const { unsent } = input;
  // Every way out of the sheet goes through the one question.
  const close = input.onClose;
  const onClose = useMemo(() => sheetWayOut({ t: t as unknown as SheetCtx['t'], unsent }, close), [t, unsent, close]);
  // A write's follow-up closes the sheet only while it still shows this card: a late answer of an earlier
  // card's move never closes the one opened since.
  const stillShown = useStillShown();
  const closeIfShown = useCallback(() => {
    if (stillShown()) onClose();
  }, [stillShown, onClose]);

  const reloadComments = useCallback(async () => {
    const r = await readFresh(commentsKey(session, cardId), () => loadComments(silentApi, cardId));
    return r && Array.isArray(r.value) ? asList<Comment>(r.value) : null;
  }, [readFresh, silentApi, session, cardId]);

  // The sheet's own fields say the server's refusal in a notice, with the error's text.
  const refusalNotice = useCallback((_: string, e: unknown) => notify(t('common.error'), errorText(e)), [t]);
  const saveCardFields = useCallback(
    async (fields: CardUpdate, editor?: { holds: () => boolean; close: () => void }): Promise<boolean> =>
      isMade(await cardWrites.writeCard({ ...cardFieldsRoad(cardWrites, cardId, fields, editor), onRefusal: refusalNotice })),
    [cardWrites, cardId, refusalNotice],
  );

  const reloadProjectLabels = useCallback(async () => {
    if (!projectId) return null;
    const r = await readFresh(cardDetailKeys.projectLabels(session, projectId), () => cardLoaders.projectLabels(silentApi, projectId));
    return r && Array.isArray(r.value) ? sortLabels(asList<Label>(r.value)) : null;
  }, [readFresh, silentApi, session, projectId]);


  return {
    card,
    detail,
    loading,
    detailLoadedAt,
    updateDetail,
    saveCardFields,
    reloadCard,
    cardWrites,
    writes,
    unsent,
    reloadComments,
    userName,
    reloadProjectLabels,
    comments,
    activities,
    api,
    silentApi,
    readOnly,
    owner,
    projectId,
    projectLabels,
    setProjectLabels,
    projectMembers,
    projectColumns,
    serverUrl,
    token,
    colors,
    t: t as unknown as SheetCtx['t'],
    onCardUpdated,
    onCardDeleted: input.onCardDeleted,
    onNeedRefetch: input.onNeedRefetch,
    onClose,
    closeIfShown,
    refusalNotice,
    bottomInset: input.bottomInset,
  };
}
