import { useQueryClient } from '@tanstack/react-query';
import { useMemo } from 'react';
import { mutationKeys } from '../../core/state/queryKeys';
import { createVaultFolderOperations, runRegisteredMutation } from '../api/folderOperations';
import type { DeleteVaultFileVariables, DeleteVaultFilesVariables } from '../api/vaultFileMutations';
import type { VaultFile } from '../vaultRecords';

/**
 * The folder and file operations with their cache effects. Failures reject; the screen reports them.
 * The file deletes and the details update run under their registered mutation keys.
 */
export function useVaultActions() {
  const client = useQueryClient();
  return useMemo(
    () => ({
      ...createVaultFolderOperations(client),
      deleteFile: (variables: DeleteVaultFileVariables) => runRegisteredMutation(client, mutationKeys.deleteVaultFile, variables),
      deleteFiles: (variables: DeleteVaultFilesVariables) => runRegisteredMutation(client, mutationKeys.deleteVaultFiles, variables),
      updateFile: (file: VaultFile) => runRegisteredMutation(client, mutationKeys.updateVaultFile, file),
    }),
    [client],
  );
}
