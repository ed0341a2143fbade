import { create } from 'zustand';
import type { Organisation } from '../lib/records';

// The organisations last loaded (memory only).
export interface OrgState {
  orgs: Organisation[];
  setOrgs: (orgs: Organisation[]) => void;
}

export const useOrgStore = create<OrgState>()((set) => ({
  orgs: [],
  setOrgs: (orgs) => set({ orgs }),
}));
