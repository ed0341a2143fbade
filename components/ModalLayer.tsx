// The layer of a sheet or dialog over the screen: the platform's modal, transparent, whose close request
// (back) closes it. The web build has a variant of its own (ModalLayer.web.tsx).
import type { ReactNode } from 'react';
import { Modal } from 'react-native';

export interface ModalLayerProps {
  visible?: boolean;
  animationType?: 'fade' | 'slide';
  /** The platform's close request; the web's Escape goes through the keyboard layers instead. */
  onRequestClose?: () => void;
  children: ReactNode;
}

export function ModalLayer({ visible = true, animationType = 'fade', onRequestClose, children }: ModalLayerProps) {
  return (
    <Modal visible={visible} transparent animationType={animationType} onRequestClose={onRequestClose}>
      {children}
    </Modal>
  );
}
