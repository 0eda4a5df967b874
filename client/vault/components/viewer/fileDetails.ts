// What "Save Changes" of the file details form sends.
import { splitFileName, type NameParts } from '../../fileNames';
import type { VaultFile } from '../../vaultRecords';

export interface DetailsEdit {
  /** The edited base name (without the extension). */
  base: string;
  description: string;
  descriptionTouched: boolean;
}

export interface DetailsChange {
  name: string;
  description: string;
  nameChanged: boolean;
  descriptionTouched: boolean;
}

/**
 * The name split of the form. A name without a dot has no extension here: the split's ".jpeg" would
 * rename such a file on every save of its description.
 */
export function detailsNameParts(name: string): NameParts {
  return name.includes('.') ? splitFileName(name) : { base: name, extension: '' };
}

export function detailsChange(file: VaultFile, edit: DetailsEdit): DetailsChange {
  const { base, extension } = detailsNameParts(file.name ?? '');
  const name = `${edit.base.trim() === '' ? base : edit.base}${extension}`;
  const description = edit.descriptionTouched ? edit.description : (file.description ?? '');
  return { name, description, nameChanged: name !== (file.name ?? ''), descriptionTouched: edit.descriptionTouched };
}
