// Stands where the AI configuration section goes until that section is part of the application:
// same props, draws nothing.
import type { ApiFn } from '../../lib/types';

export interface AiConfigSectionProps {
  api: ApiFn;
  configPath: string;
  titleKey: string;
  subtitleKey: string;
  toujoursDeploye?: boolean;
}

export default function AiConfigSection(_props: AiConfigSectionProps) {
  return null;
}
