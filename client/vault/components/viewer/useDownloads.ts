import { useCallback, useEffect, useRef, useState } from 'react';
import { listenToHost } from '../../../core/host/host';
import type { VaultFile } from '../../vaultRecords';
import { saveOneFile, saveSeveralFiles, type FreshAddress } from './saveToDisk';
import { downloadPercent } from './viewerRules';

export interface DownloadState {
  /** The percentage while a download runs, else undefined. */
  percent: number | undefined;
  save: (files: VaultFile[], several: boolean) => void;
}

/**
 * Saving with its progress indicator. Progress events carry no download identity: with several
 * downloads the indicator shows the latest event of any of them.
 */
export function useDownloads(freshAddress?: FreshAddress): DownloadState {
  const [percent, setPercent] = useState<number | undefined>();
  const running = useRef<'one' | 'several' | null>(null);

  useEffect(
    () =>
      listenToHost('download://progress', (event) => {
        if (!running.current || !event || typeof event.progress !== 'number' || typeof event.total !== 'number') return;
        const next = downloadPercent(event.progress, event.total);
        if (running.current === 'one' && next >= 100) {
          running.current = null;
          setPercent(undefined);
        } else {
          setPercent(next);
        }
      }),
    [],
  );

  const save = useCallback((files: VaultFile[], several: boolean) => {
    if (running.current || files.length === 0) return;
    const hooks = {
      onStart: () => {
        running.current = several ? 'several' : 'one';
        setPercent(0);
      },
      onEnd: () => {
        running.current = null;
        setPercent(undefined);
      },
    };
    void (several ? saveSeveralFiles(files, hooks, freshAddress) : saveOneFile(files[0], hooks, freshAddress));
  }, [freshAddress]);

  return { percent, save };
}
