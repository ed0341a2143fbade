// The label writes of project settings: the edit sheet (name and colour) and the deletion, read back
// from the project's labels when their answer never came.
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import i18n from '../../../i18n';
import { createBusyGuard } from '../../../lib/busy';
import { confirmAsync, notify } from '../../../lib/dialogs';
import { asList, paths, type Label } from '../../../lib/records';
import { readBack, sendOrReadBack } from '../../../lib/settingsWrites';
import { showToast } from '../../../stores/toast';
import type { ProjectSettings } from './useProjectSettings';

export function useLabelWrites({ api, projectId, reloadLabels }: ProjectSettings) {
  const { t } = useTranslation(undefined, { i18n });
  const [editing, setEditing] = useState<Label | null>(null);
  const [name, setName] = useState('');
  const [color, setColor] = useState('');
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const guard = useRef(createBusyGuard()).current;

  const readLabels = async () => {
    const list = await api('GET', paths.projectLabels(projectId!), undefined, { silent: true });
    return list === null ? null : asList<Label>(list);
  };

  const open = (l: Label) => {
    setEditing(l);
    setName(l.name);
    setColor(l.color);
  };

  const save = async () => {
    if (!editing || savingRef.current || !name.trim()) return;
    savingRef.current = true;
    setSaving(true);
    const id = editing.id;
    const body = { name: name.trim(), color };
    try {
      const outcome = await sendOrReadBack({
        send: () => api('PATCH', paths.label(id), body),
        check: readBack(readLabels, (list) => list.some((l) => l.id === id && l.name === body.name && l.color === body.color)),
        onLateApplied: reloadLabels,
        say: showToast,
      });
      // Not shown: the sheet keeps the typed name.
      if (outcome === 'notShown') return;
      setEditing(null);
      reloadLabels();
    } catch (err) {
      notify(t('common.error'), (err as Error)?.message ?? '');
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const remove = (l: Label) =>
    guard.run('delete:' + l.id, async () => {
      const yes = await confirmAsync(t('projectSettings.deleteLabelTitle'), t('projectSettings.deleteLabelMsg', { name: l.name }), {
        confirmLabel: t('common.delete'),
      });
      if (!yes) return;
      try {
        await sendOrReadBack({
          send: () => api('DELETE', paths.label(l.id)),
          check: readBack(readLabels, (list) => !list.some((x) => x.id === l.id)),
          onLateApplied: reloadLabels,
          say: showToast,
        });
      } catch (err) {
        notify(t('common.error'), (err as Error)?.message ?? '');
        return;
      }
      reloadLabels();
    });

  return {
    sheet: { editing, name, color, saving, setName, setColor, close: () => setEditing(null), save },
    open,
    remove,
  };
}

export type LabelWrites = ReturnType<typeof useLabelWrites>;
