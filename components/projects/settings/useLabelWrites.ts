// The label writes of project settings: the edit sheet (name and colour) and the deletion.
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import i18n from '../../../i18n';
import { createBusyGuard } from '../../../lib/busy';
import { confirmAsync, notify } from '../../../lib/dialogs';
import type { Label } from '../../../lib/records';
import { useLabelWrites as useLabelRoads } from '../../../queries/labels';
import { recordScope, useRecordBusy } from '../../../queries/write';
import type { ProjectSettings } from './useProjectSettings';

export function useLabelWrites({ projectId, reloadLabels }: ProjectSettings) {
  const { t } = useTranslation(undefined, { i18n });
  const roads = useLabelRoads(projectId);
  const [editing, setEditing] = useState<Label | null>(null);
  const [name, setName] = useState('');
  const [color, setColor] = useState('');
  const saving = useRecordBusy(editing ? recordScope('label', editing.id) : null);
  const savingRef = useRef(false);
  // What the sheet holds now, for a write that comes back after more typing.
  const now = useRef({ id: null as string | null, name, color });
  now.current = { id: editing?.id ?? null, name, color };
  const guard = useRef(createBusyGuard()).current;
  const refused = (_: string, err: unknown) => notify(t('common.error'), (err as Error)?.message ?? '');

  const open = (l: Label) => {
    setEditing(l);
    setName(l.name);
    setColor(l.color);
  };

  const save = async () => {
    if (!editing || savingRef.current || !name.trim()) return;
    savingRef.current = true;
    const id = editing.id;
    const body = { name: name.trim(), color };
    try {
      const outcome = await roads.edit(id, body, {
        holds: () => now.current.id === id && now.current.name.trim() === body.name && now.current.color === body.color,
        close: () => setEditing(null),
        onRefusal: refused,
      });
      // Not shown: the sheet keeps the typed name.
      if (outcome.outcome !== 'notShown') reloadLabels();
    } finally {
      savingRef.current = false;
    }
  };

  const remove = (l: Label) =>
    guard.run('delete:' + l.id, async () => {
      const yes = await confirmAsync(t('projectSettings.deleteLabelTitle'), t('projectSettings.deleteLabelMsg', { name: l.name }), {
        confirmLabel: t('common.delete'),
      });
      if (!yes) return;
      await roads.remove(l.id, refused);
      reloadLabels();
    });

  return {
    sheet: { editing, name, color, saving, setName, setColor, close: () => setEditing(null), save },
    open,
    remove,
  };
}

export type LabelWrites = ReturnType<typeof useLabelWrites>;
