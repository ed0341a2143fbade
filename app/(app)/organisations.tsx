// The organisations of the signed-in user, opened from the settings tab.
export { default } from '../../components/organisations/OrganisationsScreen';
