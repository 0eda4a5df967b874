import { useReturnFocus } from '../../../core/ui/useReturnFocus';
import { Button, Checkbox, Group, Modal, ScrollArea, Stack, TextInput, Title } from '@mantine/core';
import { useState } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { useVaultActions } from '../../hooks/useVaultActions';
import { useVaultFiles, useVaultTemplateCategories } from '../../hooks/useVaultFiles';
import type { TemplateFolder, VaultFolder } from '../../vaultRecords';
import { showVaultToast } from '../../vaultToasts';
import { failureText, UNEXPECTED_ERROR } from '../../../core/http/httpClient';
import { chosenFolderNames, folderSuggestions } from './folderRules';

const ERROR_TITLE = 'Error Creating Vault Category';

function showCreateError(message: string): void {
  showVaultToast({ title: ERROR_TITLE, message, status: 'error', duration: 6000, closable: true });
}

/** The suggestions left: template folders whose name no folder has. */
export function useFolderSuggestions(): TemplateFolder[] {
  const { data: folders = [] } = useVaultFiles();
  const { data: templates = [] } = useVaultTemplateCategories();
  return folderSuggestions(templates, folders);
}

/** "Create Folder": one name, sent as typed. */
export function CreateFolderForm({ onClose, onViewSuggestions }: { onClose: () => void; onViewSuggestions: () => void }) {
  useReturnFocus();
  const actions = useVaultActions();
  const suggestions = useFolderSuggestions();
  const [name, setName] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  // The folder joins the list with the service's answer; until then the button shows its progress
  // and a second press (or Enter) sends nothing more.
  const create = async () => {
    if (busy || name.trim() === '') return;
    setBusy(true);
    setError(null);
    try {
      const response = await actions.createFolder(name);
      if (response.status !== 200) throw new Error(`status ${response.status}`);
      useAppStore.getState().setSelectedCategoryId(String(response.data.category_id));
      void recordUsageEvent(USAGE_EVENTS.vaultFiles.VAULT_FOLDERS_CREATED, name);
      setName('');
      onClose();
    } catch (failure) {
      const message = failure instanceof Error && failure.message.startsWith('status ') ? UNEXPECTED_ERROR : failureText(failure);
      setError(message);
      showCreateError(message);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal opened onClose={onClose} title="Create Folder" centered>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          void create();
        }}
      >
        <Stack gap="md">
          <TextInput placeholder="Enter Name" aria-label="Folder name" value={name} error={error} onChange={(event) => setName(event.currentTarget.value)} data-autofocus />
          <Group justify="space-between">
            <Button variant="default" onClick={onViewSuggestions} disabled={name.trim() !== '' || suggestions.length === 0}>
              View Suggested Folders
            </Button>
            <Button type="submit" disabled={name.trim() === ''} loading={busy}>
              Create Folder
            </Button>
          </Group>
        </Stack>
      </form>
    </Modal>
  );
}

function SuggestionList({ title, items, ticked, toggle }: { title: string; items: TemplateFolder[]; ticked: Set<string>; toggle: (id: string) => void }) {
  if (items.length === 0) return null;
  return (
    <Stack gap="xs">
      <Title order={5}>{title}</Title>
      {items.map((item) => {
        const id = String(item.template_category_id);
        return <Checkbox key={id} label={item.template_name} checked={ticked.has(id)} onChange={() => toggle(id)} />;
      })}
    </Stack>
  );
}

/** "Create Folder(s)": custom names and ticked suggestions, created together. */
export function SuggestedFoldersForm({ onClose }: { onClose: () => void }) {
  useReturnFocus();
  const actions = useVaultActions();
  const suggestions = useFolderSuggestions();
  const [typed, setTyped] = useState('');
  const [custom, setCustom] = useState<{ name: string; ticked: boolean }[]>([]);
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const [busy, setBusy] = useState(false);
  const names = chosenFolderNames(custom, suggestions, ticked);

  const addTyped = () => {
    const name = typed.trim();
    if (!name) return;
    setCustom((all) => (all.some((c) => c.name === name) ? all : [...all, { name, ticked: true }]));
    setTyped('');
  };
  const toggle = (id: string) =>
    setTicked((all) => {
      const next = new Set(all);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  const save = async () => {
    setBusy(true);
    try {
      const response = await actions.createFolders(names);
      if (response.status === 200) {
        const created = Array.isArray(response.data) ? response.data.map((f: VaultFolder) => f.name ?? '') : names;
        void recordUsageEvent(USAGE_EVENTS.vaultFiles.VAULT_FOLDERS_CREATED, created.join(', '));
      }
    } catch (failure) {
      showCreateError(failureText(failure));
    } finally {
      setBusy(false);
      onClose();
    }
  };

  return (
    <Modal opened onClose={onClose} title="Create Folder(s)" centered size="md">
      <Stack gap="md">
        <form
          onSubmit={(event) => {
            event.preventDefault();
            addTyped();
          }}
        >
          <TextInput label="Create Custom Folder" placeholder="Type Folder Name" value={typed} onChange={(event) => setTyped(event.currentTarget.value)} onBlur={addTyped} />
        </form>
        {custom.map((entry) => (
          <Checkbox
            key={entry.name}
            label={entry.name}
            checked={entry.ticked}
            onChange={() => setCustom((all) => all.map((c) => (c.name === entry.name ? { ...c, ticked: !c.ticked } : c)))}
          />
        ))}
        <ScrollArea.Autosize mah="50vh">
          <Stack gap="md">
            <SuggestionList title="Most Common" items={suggestions.filter((s) => s.is_common)} ticked={ticked} toggle={toggle} />
            <SuggestionList title="Other" items={suggestions.filter((s) => !s.is_common)} ticked={ticked} toggle={toggle} />
          </Stack>
        </ScrollArea.Autosize>
        <Group justify="space-between">
          <Button variant="default" onClick={onClose}>
            Back
          </Button>
          <Button onClick={() => void save()} disabled={names.length === 0} loading={busy}>
            Save
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}
