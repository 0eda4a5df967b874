import { inDesktopShell } from '../host/host';
import { useAppStore } from '../state/store/appStore';

/** The window's drag region above the content: desktop shell only, and not on Windows, which has its own title bar. */
export function DragStrip() {
  const osType = useAppStore((s) => s.osType);
  if (!inDesktopShell() || osType === null || osType === 'Windows_NT') return null;
  return <div data-drag-region style={{ height: 30, flex: 'none', background: 'var(--mantine-primary-color-filled)' }} />;
}
