// Whether the open conversation shows its timeline or its files. Opening another conversation (or
// the same one again) always starts with the timeline.
import { create } from 'zustand';
import { useAppStore } from '../../core/state/store/appStore';

export type DisplayMode = 'messages' | 'files';

export const useDisplayMode = create<{ mode: DisplayMode; setMode: (mode: DisplayMode) => void }>((set) => ({
  mode: 'messages',
  setMode: (mode) => set({ mode }),
}));

useAppStore.subscribe((state, previous) => {
  if (state.selectedWorkspaceId !== previous.selectedWorkspaceId) useDisplayMode.getState().setMode('messages');
});
