import { Button } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo } from 'react';
import { failureText } from '../../../core/http/httpClient';
import { useAppStore } from '../../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { markUserEventRecorded, useUserEvent } from '../../../notifications/usageEvents/userEventQuery';
import { SearchField } from '../../components/folders/SearchField';
import { NothingOpen, VaultPanes } from '../../components/VaultPanes';
import { showVaultToast } from '../../vaultToasts';
import { passwordService } from '../api/passwordService';
import { onboardPasswords } from '../passwordActions';
import { findPassword, searchPasswords } from '../passwordList';
import { usePasswords } from '../usePasswords';
import { CreatePassword } from './CreatePassword';
import { PasswordDetails } from './PasswordDetails';
import { PasswordList } from './PasswordList';

const GET_STARTED = USAGE_EVENTS.vaultPasswords.CLICKED_GET_STARTED_IN_VAULT_PASSWORDS;

function startCreating(): void {
  const store = useAppStore.getState();
  store.setSelectedPasswordId('');
  store.setIsCreatingPassword(true);
}

/** "Get Started" (examples from the service) until the user has entries or once pressed it; "Create Password" after. */
function CreateButton({ hasEntries }: { hasEntries: boolean }) {
  const client = useQueryClient();
  const term = useAppStore((s) => s.passwordSearchTerm);
  const { data: events } = useUserEvent({ action: GET_STARTED });
  if (hasEntries || (Array.isArray(events) && events.length > 0)) {
    return (
      <Button fullWidth disabled={term !== ''} onClick={startCreating}>
        Create Password
      </Button>
    );
  }
  return (
    <Button
      fullWidth
      disabled={term !== ''}
      aria-label="Get Started with Passwords"
      onClick={() => {
        void recordUsageEvent(GET_STARTED, null);
        markUserEventRecorded(client, GET_STARTED, { action: GET_STARTED, value: null });
        onboardPasswords(client, passwordService).catch((error: unknown) => {
          showVaultToast({ message: failureText(error), status: 'error', duration: 6000, closable: true });
        });
      }}
    >
      Get Started
    </Button>
  );
}

function commitSearch(term: string): void {
  const store = useAppStore.getState();
  store.setPasswordSearchTerm(term);
  store.setSelectedPasswordId('');
}

/** The Passwords tab: the searchable list on the left; the entry, its edit form or the create form on the right. */
export function PasswordsTab({ narrow, tabs }: { narrow: boolean; tabs: React.ReactNode }) {
  const { data: entries = [] } = usePasswords();
  const term = useAppStore((s) => s.passwordSearchTerm);
  const selectedId = useAppStore((s) => s.selectedPasswordId);
  const creating = useAppStore((s) => s.isCreatingPassword);
  const selecting = useAppStore((s) => s.multiSelectEnabled);
  const shown = useMemo(() => searchPasswords(entries, term), [entries, term]);
  const selected = selectedId ? findPassword(entries, selectedId) : undefined;

  useEffect(() => {
    const store = useAppStore.getState();
    store.setMultiSelectEnabled(false);
    store.setMultiSelectedFiles([]);
  }, []);

  let right: React.ReactNode;
  if (creating) right = <CreatePassword />;
  else if (selected) right = <PasswordDetails key={String(selected.password_id)} entry={selected} />;
  else {
    right = <NothingOpen what="password" />;
  }

  return (
    <VaultPanes
      narrow={narrow}
      tabs={tabs}
      search={<SearchField term={term} onCommit={commitSearch} disabled={entries.length === 0 && !term} label="Search passwords" />}
      list={<PasswordList entries={shown} total={entries.length} term={term} />}
      bottom={selecting ? null : <CreateButton hasEntries={entries.length > 0} />}
      right={right}
      rightScrolls
      rightOpen={creating || selected !== undefined}
      onBack={() => useAppStore.setState({ selectedPasswordId: '', isCreatingPassword: false })}
    />
  );
}
