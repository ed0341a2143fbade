// The current project's archive.
export { default } from '../../components/archives/ArchivesScreen';
