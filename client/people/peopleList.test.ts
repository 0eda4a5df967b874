import { describe, expect, it } from 'vitest';
import type { Connection, Invitation } from './peopleRecords';
import {
  compareByLastName,
  companyText,
  hasPendingInvitation,
  invitationName,
  peopleRows,
  searchEnabled,
  visibleConnections,
  type PeopleRow,
} from './peopleList';

const connection = (id: number, first: string, last: string | null, extra: Partial<Connection> = {}): Connection => ({
  connection_id: id,
  user_id: `u${id}`,
  first_name: first,
  last_name: last,
  mobile_number: `+1201555${String(id).padStart(4, '0')}`,
  ...extra,
});

const invitation = (id: number, first: string, last: string, mobile: string, extra: Partial<Invitation> = {}): Invitation => ({
  invitation_id: id,
  user: { user_id: `i${id}`, first_name: first, last_name: last, mobile_number: mobile },
  ...extra,
});

/** Rows as short texts: "# Header", or the row kind and name. */
function shape(rows: PeopleRow[]): string[] {
  return rows.map((row) => {
    if (row.kind === 'header') return `# ${row.title}`;
    if (row.kind === 'connection') return `connection ${row.connection.first_name ?? ''} ${row.connection.last_name ?? ''}`.trim();
    return `${row.kind} ${invitationName(row.invitation)}`;
  });
}

const connections = [
  connection(1, 'Zoe', 'Adams'),
  connection(2, 'Émile', null),
  connection(3, 'Bo', 'Émond'),
  connection(4, 'Al', 'Baker'),
  connection(5, 'Cy', ''),
];
const invitations = {
  received: [invitation(10, 'Rita', 'Moreno', '+14155550123')],
  sent: [
    invitation(20, 'Sam', 'Waters', '+12025550177'),
    invitation(21, 'Manual', 'Entry', '+442071838750', { mobile_number: '+442071838750' }),
  ],
};

describe('peopleRows', () => {
  it('lists requests, connections by last name and sent invitations, each under its header', () => {
    expect(shape(peopleRows(connections, invitations, ''))).toEqual([
      '# Connection Requests',
      'received Rita Moreno',
      '# Connections',
      'connection Zoe Adams',
      'connection Al Baker',
      'connection Bo Émond',
      'connection Émile',
      'connection Cy',
      '# Requested Connections',
      'sent Sam Waters',
      'sent +44 20 7183 8750',
    ]);
  });

  it.each([
    ['bo', ['# Connections', 'connection Bo Émond']],
    ['AL B', ['# Connections', 'connection Al Baker']],
    ['rita m', ['# Connection Requests', 'received Rita Moreno']],
    // A number is matched as stored: only invitations carry it in the search.
    ['+1202', ['# Requested Connections', 'sent Sam Waters']],
    ['2071838', ['# Requested Connections', 'sent +44 20 7183 8750']],
    ['manual', ['# Requested Connections', 'sent +44 20 7183 8750']],
    ['nobody', []],
  ])('the term %j shows %j', (term, rows) => {
    expect(shape(peopleRows(connections, invitations, term))).toEqual(rows);
  });

  it('shows no empty section', () => {
    expect(shape(peopleRows([], { sent: [], received: [] }, ''))).toEqual([]);
    expect(shape(peopleRows([connection(1, 'Zoe', 'Adams')], { sent: [], received: [] }, ''))).toEqual(['# Connections', 'connection Zoe Adams']);
  });
});

describe('compareByLastName', () => {
  it('puts last names first in locale order; two without tie', () => {
    expect(compareByLastName(connection(1, 'A', 'Émond'), connection(2, 'B', 'Fox'))).toBeLessThan(0);
    expect(compareByLastName(connection(1, 'A', null), connection(2, 'B', 'Fox'))).toBeGreaterThan(0);
    expect(compareByLastName(connection(1, 'A', null), connection(2, 'B', ''))).toBe(0);
  });
});

describe('support and own records', () => {
  it('enables the search only with someone other than the support account', () => {
    const support = connection(9, 'TALVO', 'Support', { role_id: 3 });
    expect(searchEnabled([support])).toBe(false);
    expect(searchEnabled([{ ...support, role_id: '3' }])).toBe(false);
    expect(searchEnabled([support, connection(1, 'Zoe', 'Adams', { role_id: 1 })])).toBe(true);
    expect(searchEnabled([])).toBe(false);
  });

  it('leaves the own record out of the connections', () => {
    expect(visibleConnections(connections, 'u3').map((c) => c.user_id)).toEqual(['u1', 'u2', 'u4', 'u5']);
    expect(visibleConnections(connections, undefined)).toHaveLength(5);
  });
});

describe('row texts', () => {
  it('shows "N/A" for a missing or blank company', () => {
    expect(companyText({ company_name: 'Acme' })).toBe('Acme');
    expect(companyText({ company_name: '  ', company: 'Beta' })).toBe('Beta');
    expect(companyText({})).toBe('N/A');
    expect(companyText(null)).toBe('N/A');
  });

  it('finds a pending invitation by the other party or the receiver', () => {
    expect(hasPendingInvitation(invitations, 'i20')).toBe(true);
    expect(hasPendingInvitation({ sent: [{ invitation_id: 1, to_user_id: 'u7' }], received: [] }, 'u7')).toBe(true);
    expect(hasPendingInvitation(invitations, 'u1')).toBe(false);
    expect(hasPendingInvitation(undefined, 'u1')).toBe(false);
  });
});
