import { Virtuoso } from 'react-virtuoso';
import { useAppStore } from '../../core/state/store/appStore';
import { ListMessage, NoResults } from '../../vault/components/ListMessage';
import { sameId } from '../../vault/vaultRecords';
import type { PeopleRow } from '../peopleList';
import type { Connection, Invitation } from '../peopleRecords';
import { ConnectionRow, HeaderRow, InvitationRow } from './PeopleRows';

/** Rows rendered beyond the visible area, above and below. */
const ROWS_BEYOND = 5;

function rowKey(row: PeopleRow): string {
  if (row.kind === 'header') return `header:${row.title}`;
  if (row.kind === 'connection') return `connection:${String(row.connection.connection_id)}`;
  return `${row.kind}:${String(row.invitation.invitation_id)}`;
}

export interface PeopleListProps {
  rows: PeopleRow[];
  rowHeight: number;
  searchTerm: string;
  onDirectMessages: (connection: Connection) => void;
  onViewInvitation: (invitation: Invitation, kind: 'sent' | 'received') => void;
}

/** The three sections in one virtualised list; the empty and no-results views without rows. */
export function PeopleList({ rows, rowHeight, searchTerm, onDirectMessages, onViewInvitation }: PeopleListProps) {
  const selectedConnectionId = useAppStore((s) => s.selectedConnectionId);
  if (rows.length === 0) {
    if (searchTerm) return <NoResults term={searchTerm} />;
    return (
      <ListMessage
        heading="No Members"
        text="It looks like you don’t have any connections yet. When a member accepts your invite, they will show up here."
      />
    );
  }
  const toggle = (connection: Connection) => {
    const id = String(connection.connection_id);
    const store = useAppStore.getState();
    store.setSelectedConnectionId(sameId(store.selectedConnectionId, id) ? null : id);
  };
  return (
    <Virtuoso
      style={{ height: '100%' }}
      data={rows}
      data-testid="people-list"
      defaultItemHeight={rowHeight}
      increaseViewportBy={ROWS_BEYOND * rowHeight}
      computeItemKey={(_, row) => rowKey(row)}
      itemContent={(_, row) => {
        if (row.kind === 'header') return <HeaderRow title={row.title} />;
        if (row.kind === 'connection') {
          return (
            <ConnectionRow
              connection={row.connection}
              height={rowHeight}
              selected={sameId(selectedConnectionId, row.connection.connection_id)}
              onSelect={() => toggle(row.connection)}
              onDirectMessages={() => onDirectMessages(row.connection)}
            />
          );
        }
        const kind = row.kind;
        return <InvitationRow invitation={row.invitation} kind={kind} height={rowHeight} onView={() => onViewInvitation(row.invitation, kind)} />;
      }}
    />
  );
}

