import { useEffect, useState } from 'react';
import { hostOsType, inDesktopShell } from '../core/host/host';

/**
 * The window's drag region above the content: desktop shell only, and not on Windows, which has its
 * own title bar. Asks the host itself, since sign-out resets the store's copy of the system type.
 */
export function DragStrip() {
  const [osType, setOsType] = useState<string | null>(null);
  useEffect(() => {
    if (!inDesktopShell()) return;
    void hostOsType().then(setOsType).catch(() => undefined);
  }, []);
  if (osType === null || osType === 'Windows_NT') return null;
  return <div data-drag-region style={{ height: 30, flex: 'none', background: 'var(--mantine-primary-color-filled)' }} />;
}
