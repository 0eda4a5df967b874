import { lateModule } from '../../core/ui/lateModule';
import type * as CountryPickersModule from './CountryPickers';

/** The country pickers come after the first paint: until the metadata is in only the default country is on offer anyway. */
export const countryPickerLoader = lateModule<typeof CountryPickersModule>(() => import('./CountryPickers'));
