// One organisation, opened from the organisation list.
export { default } from '../../../components/organisations/OrganisationScreen';
