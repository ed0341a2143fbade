// Settings of the current project, opened from the board.
export { default } from '../../components/projects/ProjectSettingsScreen';
