// The project list, opened from the board's project button.
export { default } from '../../../components/projects/ProjectsScreen';
