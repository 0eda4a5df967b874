import { Alert, Button, Center, Group, Modal, Stack, Text } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useRef, useState } from 'react';
import type { PixelCrop } from 'react-image-crop';
import { failureText } from '../../../core/http/httpClient';
import { useReturnFocus } from '../../../core/ui/useReturnFocus';
import { choosePhoto, PhotoCropEditor, type ChosenPhoto } from '../../../identity/components/ProfilePhotoPicker';
import { cropProfilePhoto } from '../../../identity/profile/photoCrop';
import { removeWorkspaceAvatar, uploadWorkspaceAvatar } from '../../workspaceMutations';
import type { Workspace } from '../../workspaceRecords';
import { WorkspaceAvatar } from '../list/WorkspaceAvatar';

/** "Change Photo": choose and crop a new group picture, or mark the current one for removal; "Set" applies it. */
export function ChangePhotoDialog({ workspace, onClose }: { workspace: Workspace; onClose: () => void }) {
  const client = useQueryClient();
  const workspaceId = String(workspace.workspace_id);
  const [chosen, setChosen] = useState<ChosenPhoto | null>(null);
  const [crop, setCrop] = useState<PixelCrop>();
  const [removing, setRemoving] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const image = useRef<HTMLImageElement>(null);
  useReturnFocus();

  const browse = async () => {
    const photo = await choosePhoto('Images');
    if (!photo) return;
    setChosen(photo);
    setCrop(undefined);
    setRemoving(false);
    setError(null);
  };

  const removeAvatar = () => {
    if (chosen) {
      setChosen(null);
      setCrop(undefined);
    } else {
      setRemoving(true);
    }
  };

  const set = async () => {
    if (removing) {
      void removeWorkspaceAvatar(client, workspaceId).catch(() => undefined);
      onClose();
      return;
    }
    if (!chosen || !crop || !image.current || crop.width <= 0 || crop.height <= 0) return;
    setBusy(true);
    setError(null);
    try {
      const photo = await cropProfilePhoto(image.current, crop, chosen.file.name);
      // The cropped picture is always a JPEG, whatever the chosen file was.
      await uploadWorkspaceAvatar(client, workspaceId, photo, photo.type);
      onClose();
    } catch (failure) {
      setError(failureText(failure));
      setBusy(false);
    }
  };

  let preview: React.ReactNode;
  if (chosen) preview = <PhotoCropEditor dataUrl={chosen.dataUrl} crop={crop} onCropChange={setCrop} imageRef={image} />;
  else if (removing) preview = <Text c="dimmed">The picture will be removed.</Text>;
  else preview = <WorkspaceAvatar workspace={workspace} size={120} />;

  return (
    <Modal opened onClose={onClose} title="Change Photo" centered>
      <Stack>
        <Center mih={140}>{preview}</Center>
        {error && (
          <Alert color="red" role="alert">
            {error}
          </Alert>
        )}
        <Group justify="space-between">
          <Button variant="default" onClick={() => void browse()} disabled={busy}>
            Browse
          </Button>
          <Group gap="xs">
            <Button variant="subtle" color="red" onClick={removeAvatar} disabled={busy || (!chosen && (removing || !workspace.has_avatar))}>
              Remove Avatar
            </Button>
            <Button onClick={() => void set()} loading={busy} disabled={!(chosen && crop) && !removing}>
              Set
            </Button>
          </Group>
        </Group>
      </Stack>
    </Modal>
  );
}
