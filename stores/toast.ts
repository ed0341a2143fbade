import { create } from 'zustand';
import { onApiNotice } from '../lib/notices';
import type { ToastType } from '../lib/types';

export type { ToastType };

// The one toast on screen (memory only); ToastBanner draws it.
export interface ToastState {
  message: string | null;
  type: ToastType;
  show: (message: string, type?: ToastType) => void;
  hide: () => void;
}

export const useToastStore = create<ToastState>()((set) => ({
  message: null,
  type: 'error',
  show: (message, type = 'error') => set({ message, type }),
  hide: () => set({ message: null }),
}));

/** Shows a toast, replacing the one on screen. Callable outside components. */
export function showToast(message: string, type: ToastType = 'error'): void {
  useToastStore.getState().show(message, type);
}

// The call function's notices are toasts.
onApiNotice(({ message, type }) => showToast(message, type));
