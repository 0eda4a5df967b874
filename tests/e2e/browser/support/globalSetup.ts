import path from 'node:path';
import { repo, startEnvironment } from './environment';

export default async function globalSetup(): Promise<() => Promise<void>> {
  return startEnvironment(process.env.TALVO_E2E_ARTIFACTS ?? path.join(repo, 'out/e2e-browser'));
}
