// Shared content into a card.
export { default } from '../components/share/ShareCaptureScreen';
