import { Box, Button, Group, Stack, Text, Title } from '@mantine/core';
import { useState } from 'react';
import { CLIENT_VERSION } from '../../core/settings/settings';
import { useLayoutMode } from '../../core/ui/useLayoutMode';
import { trackException } from '../../notifications/telemetry/telemetry';
import { useMyUserProfile } from '../hooks/useMyUserProfile';
import { useOnline } from '../hooks/useOnline';
import { useUploadProfilePhoto } from '../hooks/useUploadProfilePhoto';
import { MemberProfileView } from '../profile/MemberProfileView';
import { LeaveTalvoDialog } from './LeaveTalvoDialog';
import { LogOutDialog } from './LogOutDialog';
import { ProfilePhotoPicker } from './ProfilePhotoPicker';
import { UserAvatar } from './UserAvatar';

export interface ProfilePageProps {
  onSignOut: () => Promise<void>;
  isSigningOut: boolean;
  /** The support conversation when there is one, the contact page otherwise (the app knows which). */
  onRequestSupport: () => void;
}

/** The own profile: photo, details, support, sign-out and account deletion. */
export default function ProfilePage({ onSignOut, isSigningOut, onRequestSupport }: ProfilePageProps) {
  const layout = useLayoutMode();
  const online = useOnline();
  const profile = useMyUserProfile();
  const uploadPhoto = useUploadProfilePhoto();
  const [cropping, setCropping] = useState(false);
  const [logOutOpen, setLogOutOpen] = useState(false);
  const [leaveStage, setLeaveStage] = useState<'confirm' | 'why' | null>(null);
  const narrow = layout === 'narrow';

  return (
    <Stack data-testid="ProfilePage" gap={0} h="100%">
      <Group justify="space-between" p="lg" style={{ borderBottom: '1px solid var(--mantine-color-gray-3)' }} wrap="nowrap">
        {narrow && <Text size="sm" c="dimmed">v{CLIENT_VERSION}</Text>}
        <Title order={1} size="h2">Profile</Title>
        <Button variant="subtle" onClick={onRequestSupport}>{narrow ? 'Support' : 'Request Support'}</Button>
      </Group>
      <Box p="xl" style={{ flex: 1, overflowY: 'auto' }}>
        <Stack align="center" gap="lg" maw={480} mx="auto">
          <ProfilePhotoPicker
            avatar={<UserAvatar size={120} />}
            onSave={(photo) => uploadPhoto(photo).catch((failure: unknown) => {
              trackException(failure, { errorId: 'changeUserAvatar' });
              throw failure;
            })}
            onCroppingChange={setCropping}
          />
          {!cropping && profile && <MemberProfileView person={profile} relation="self" showAvatar={false} />}
          <Group w="100%" grow>
            <Button variant="default" onClick={() => setLogOutOpen(true)}>Log Out</Button>
            <Button color="red" variant="light" disabled={!online} onClick={() => setLeaveStage('confirm')}>Leave TALVO</Button>
          </Group>
        </Stack>
      </Box>
      <LogOutDialog opened={logOutOpen} onClose={() => setLogOutOpen(false)} onSignOut={onSignOut} isSigningOut={isSigningOut} />
      <LeaveTalvoDialog stage={leaveStage} onStageChange={setLeaveStage} mobileNumber={profile?.mobile_number} onSignOut={onSignOut} />
    </Stack>
  );
}
