import { LoadingOverlay } from '@mantine/core';
import { useAppStore } from '../core/state/store/appStore';

/** Shown while a screen runs a long operation (`globalLoadingSpinnerVisible`). */
export function GlobalLoadingOverlay() {
  const visible = useAppStore((s) => s.globalLoadingSpinnerVisible);
  return <LoadingOverlay visible={visible} pos="fixed" zIndex={4000} overlayProps={{ blur: 1 }} />;
}
