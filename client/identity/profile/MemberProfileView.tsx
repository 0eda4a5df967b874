import { Anchor, Badge, Group, Stack, Text, Title } from '@mantine/core';
import { useEffect, type ReactNode } from 'react';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { isSupportAccount } from '../api/myUserProfileQuery';
import { UserAvatar, type AvatarPerson } from '../components/UserAvatar';
import { useMyUserProfile } from '../hooks/useMyUserProfile';
import { countryOfNumber, flagEmoji, formatInternational } from '../phoneNumber/phoneNumbers';
import { formatMemberSince, fullName } from './profileDetails';

/** The fields of a profile, connection or member record the view reads. */
export interface MemberProfilePerson extends AvatarPerson {
  company_name?: string | null;
  mobile_number?: string | null;
  role_id?: string | number | null;
  date_created?: string | null;
}

export interface MemberProfileViewProps {
  person: MemberProfilePerson;
  /** The number is a telephone link only for oneself and connections; "Member Since" only for oneself. */
  relation: 'self' | 'connection' | 'other';
  /** The own profile page shows the avatar with its photo picker instead. */
  showAvatar?: boolean;
  /** The bottom button for another member (direct messages, pending, request to connect). */
  action?: ReactNode;
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <Stack gap={2}>
      <Text size="xs" c="dimmed" tt="uppercase" fw={600}>{label}</Text>
      <Text component="div" size="sm">{children}</Text>
    </Stack>
  );
}

/** A member's profile: avatar, name, support badge, company, country, number and how long known. */
export function MemberProfileView({ person, relation, showAvatar = true, action }: MemberProfileViewProps) {
  const own = useMyUserProfile();
  const ownId = own?.user_id === undefined ? undefined : String(own.user_id);
  const viewedId = person.user_id == null ? undefined : String(person.user_id);
  useEffect(() => {
    if (ownId !== undefined && viewedId !== undefined) void recordUsageEvent(USAGE_EVENTS.members.VIEWED_MEMBER_PROFILE, `${ownId} ${viewedId}`);
  }, [ownId, viewedId]);

  const support = isSupportAccount(person);
  const mobile = typeof person.mobile_number === 'string' ? person.mobile_number : '';
  const country = countryOfNumber(mobile);
  const company = typeof person.company_name === 'string' && person.company_name.trim() ? person.company_name : 'N/A';
  const knownNumber = mobile && relation !== 'other';
  return (
    <Stack gap="lg" align="center" w="100%" data-testid="member-profile">
      {showAvatar && <UserAvatar person={person} size={120} />}
      <Group gap="xs" justify="center">
        <Title order={3} data-testid="profile-full-name">{fullName(person)}</Title>
        {support && <Badge variant="light">Support</Badge>}
      </Group>
      <Stack gap="md" w="100%" data-testid={relation === 'self' ? 'own-profile-details' : 'profile-details'}>
        <Row label="Company">{company}</Row>
        <Row label="Country">
          {country ? (
            <Group gap={6} component="span"><span aria-hidden="true">{flagEmoji(country.code)}</span>{country.name}</Group>
          ) : 'N/A'}
        </Row>
        {!support && (
          <Row label="Phone Number">
            {knownNumber ? <Anchor href={`tel:${mobile}`}>{formatInternational(mobile)}</Anchor> : 'N/A'}
          </Row>
        )}
        <Row label={relation === 'self' ? 'Member Since' : 'Connected Since'}>{formatMemberSince(person.date_created) ?? 'Unconnected'}</Row>
      </Stack>
      {action}
    </Stack>
  );
}
