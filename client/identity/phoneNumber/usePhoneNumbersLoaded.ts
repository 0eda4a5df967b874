import { useLateModule } from '../../core/ui/lateModule';
import { numbering } from './phoneNumbers';

/** Whether the numbering metadata is in; asks for it after the first paint and renders again once it arrives. */
export function usePhoneNumbersLoaded(): boolean {
  return useLateModule(numbering) !== undefined;
}
