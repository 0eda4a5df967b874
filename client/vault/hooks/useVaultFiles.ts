import { useQuery } from '@tanstack/react-query';
import { useSession } from '../../core/session/session';
import { vaultCategoryFileCountQuery, vaultFilesQuery, vaultTemplateCategoriesQuery } from '../api/vaultQueries';
import { findFolder } from '../vaultList';
import type { VaultFolder } from '../vaultRecords';

const filesQuery = vaultFilesQuery();
const templatesQuery = vaultTemplateCategoriesQuery();

/** The vault list, folders sorted; fetched while signed in and online, refetched when a reader mounts. */
export function useVaultFiles() {
  const signedIn = useSession((s) => s.signedIn);
  return useQuery({ ...filesQuery, enabled: signedIn });
}

/** One folder of the vault list (undefined while the list loads or when it is gone). */
export function useVaultFolder(categoryId: string | null | undefined): VaultFolder | undefined {
  const { data } = useVaultFiles();
  return categoryId ? findFolder(data, categoryId) : undefined;
}

/** The folder's `count` from the service; undefined until it has answered. */
export function useVaultCategoryFileCount(categoryId: string): number | undefined {
  const signedIn = useSession((s) => s.signedIn);
  const { data } = useQuery({ ...vaultCategoryFileCountQuery(categoryId), enabled: signedIn });
  return data?.count;
}

/** Suggested folders. */
export function useVaultTemplateCategories() {
  const signedIn = useSession((s) => s.signedIn);
  return useQuery({ ...templatesQuery, enabled: signedIn });
}
