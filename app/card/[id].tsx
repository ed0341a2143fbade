// A card link, signed in or not.
export { default } from '../../components/card-link/CardLinkScreen';
