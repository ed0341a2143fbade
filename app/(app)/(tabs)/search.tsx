// Search across every project, opened from the board.
export { default } from '../../../components/search/SearchScreen';
