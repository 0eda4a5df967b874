import { Tabs } from '@mantine/core';
import { useEffect, useRef } from 'react';
import { useLayoutMode } from '../../core/ui/useLayoutMode';
import { useAppStore } from '../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { useVaultDeltaPull } from '../hooks/useVaultDeltaPull';
import { useVaultFileDrop } from '../hooks/useVaultUploads';
import { NotesTab } from '../notes/components/NotesTab';
import { PasswordsTab } from '../passwords/components/PasswordsTab';
import { FilesTab } from './folders/FilesTab';

interface VaultTab {
  index: number;
  label: string;
  event: string;
  /** The tab's two panes; `tabs` is the tab bar, which each tab places at the top of its left pane. */
  render: (narrow: boolean, tabs: React.ReactNode) => React.ReactNode;
}

const TABS_ID = 'vault-tabs';

const TABS: readonly VaultTab[] = [
  { index: 0, label: 'Files', event: USAGE_EVENTS.vaultFiles.NAVIGATED_TO_VAULT_FILES_TAB, render: (narrow, tabs) => <FilesTab narrow={narrow} tabs={tabs} /> },
  { index: 1, label: 'Notes', event: USAGE_EVENTS.vaultNotes.NAVIGATED_TO_VAULT_NOTES_TAB, render: (narrow, tabs) => <NotesTab narrow={narrow} tabs={tabs} /> },
  {
    index: 2,
    label: 'Passwords',
    event: USAGE_EVENTS.vaultPasswords.NAVIGATED_TO_VAULT_PASSWORDS_TAB,
    render: (narrow, tabs) => <PasswordsTab narrow={narrow} tabs={tabs} />,
  },
];

/** "/vault": the vault's tabs; changes are pulled when it opens and when the window becomes active. */
export default function VaultPage() {
  const narrow = useLayoutMode() === 'narrow';
  const tabIndex = useAppStore((s) => s.vaultTabIndex);
  const tab = TABS.find((t) => t.index === tabIndex) ?? TABS[0];
  useVaultDeltaPull();
  useVaultFileDrop();

  useEffect(() => {
    void recordUsageEvent(tab.event, null);
  }, [tab.event]);

  // Leaving the page ends selection mode and forgets the last viewed file and the list position.
  useEffect(
    () => () => {
      const store = useAppStore.getState();
      store.setMultiSelectEnabled(false);
      store.setMultiSelectedFiles([]);
      store.setLastViewedFileId(null);
      store.setVaultIndex(0);
    },
    [],
  );

  // Each tab draws the tab bar inside its own pane, so switching mounts a new bar: the focus a keyboard
  // user had on the old tab moves to the new one.
  const refocus = useRef(false);
  useEffect(() => {
    if (!refocus.current) return;
    refocus.current = false;
    document.getElementById(`${TABS_ID}-tab-${tab.index}`)?.focus();
  }, [tab.index]);

  const tabs = (
    <Tabs
      id={TABS_ID}
      value={String(tab.index)}
      onChange={(value) => {
        refocus.current = document.activeElement?.getAttribute('role') === 'tab';
        useAppStore.getState().setVaultTabIndex(Number(value ?? 0));
      }}
      px="lg"
      pt="sm"
    >
      <Tabs.List>
        {TABS.map((t) => (
          <Tabs.Tab key={t.index} value={String(t.index)}>
            {t.label}
          </Tabs.Tab>
        ))}
      </Tabs.List>
    </Tabs>
  );

  return tab.render(narrow, tabs);
}
