import { Anchor, Group, Stack, Text } from '@mantine/core';
import { useEffect, type ReactNode } from 'react';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { isSupportAccount } from '../api/myUserProfileQuery';
import type { UserProfile } from '../api/userProfileService';
import { countryOfNumber, flagEmoji, formatInternational } from '../phoneNumber/phoneNumbers';
import { formatMemberSince } from '../profile/profileDetails';

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <Stack gap={2}>
      <Text size="xs" c="dimmed" tt="uppercase" fw={600}>{label}</Text>
      <Text component="div" size="sm">{children}</Text>
    </Stack>
  );
}

/** The own profile's rows: company, country, phone number and membership start. */
export function OwnProfileDetails({ profile }: { profile: UserProfile }) {
  const userId = String(profile.user_id);
  useEffect(() => {
    void recordUsageEvent(USAGE_EVENTS.members.VIEWED_MEMBER_PROFILE, `${userId} ${userId}`);
  }, [userId]);

  const mobile = typeof profile.mobile_number === 'string' ? profile.mobile_number : '';
  const country = countryOfNumber(mobile);
  const company = typeof profile.company_name === 'string' && profile.company_name.trim() ? profile.company_name : 'N/A';
  return (
    <Stack gap="md" data-testid="own-profile-details">
      <Row label="Company">{company}</Row>
      <Row label="Country">
        {country ? (
          <Group gap={6} component="span"><span aria-hidden="true">{flagEmoji(country.code)}</span>{country.name}</Group>
        ) : 'N/A'}
      </Row>
      {!isSupportAccount(profile) && (
        <Row label="Phone Number">
          {mobile ? <Anchor href={`tel:${mobile}`}>{formatInternational(mobile)}</Anchor> : 'N/A'}
        </Row>
      )}
      <Row label="Member Since">{formatMemberSince(profile.date_created) ?? 'Unconnected'}</Row>
    </Stack>
  );
}
