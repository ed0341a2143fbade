// User administration, for server administrators.
export { default } from '../../components/admin/AdminScreen';
