// The board's filter: the label and member sets (emptied for another project) and its sheet.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { toggleInSet } from '../../lib/board/filter';

export function useBoardFilter(projectId: string | null) {
  const [labelIds, setLabelIds] = useState<ReadonlySet<string>>(new Set());
  const [memberIds, setMemberIds] = useState<ReadonlySet<string>>(new Set());
  const [visible, setVisible] = useState(false);
  const clear = useCallback(() => {
    setLabelIds(new Set());
    setMemberIds(new Set());
  }, []);
  useEffect(clear, [projectId, clear]);
  const filter = useMemo(() => ({ labelIds, memberIds }), [labelIds, memberIds]);
  return {
    filter,
    count: labelIds.size + memberIds.size,
    visible,
    show: useCallback(() => setVisible(true), []),
    hide: useCallback(() => setVisible(false), []),
    toggleLabel: useCallback((id: string) => setLabelIds((s) => toggleInSet(s, id)), []),
    toggleMember: useCallback((id: string) => setMemberIds((s) => toggleInSet(s, id)), []),
    clear,
  };
}
