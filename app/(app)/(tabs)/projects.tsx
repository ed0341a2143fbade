import EcranProvisoire from '../../../components/EcranProvisoire';

export default function ProjectsScreen() {
  return <EcranProvisoire titreKey="projects.title" titre="Projects" />;
}
