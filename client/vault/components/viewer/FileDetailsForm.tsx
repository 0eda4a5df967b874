import { useReturnFocus } from '../../../core/ui/useReturnFocus';
import { Button, Group, Modal, SimpleGrid, Stack, Text, TextInput, Textarea } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import dayjs from 'dayjs';
import { useState } from 'react';
import { queryKeys } from '../../../core/state/queryKeys';
import type { UserProfile } from '../../../identity/api/userProfileService';
import { formatSize } from '../../sizeFormat';
import type { VaultFile } from '../../vaultRecords';
import { LabelledField } from '../LabelledField';
import { detailsChange, detailsNameParts, type DetailsChange } from './fileDetails';

function createdLine(file: VaultFile, profile: UserProfile | undefined): string {
  const date = file.date_uploaded ? dayjs(file.date_uploaded) : undefined;
  const when = date?.isValid() ? date.format('MMM D, YYYY') : '';
  const who = [profile?.first_name, profile?.last_name].filter(Boolean).join(' ');
  return who ? `${when} by ${who}` : when;
}

interface FileDetailsFormProps {
  file: VaultFile;
  readOnly: boolean;
  onClose: () => void;
  onSave: (change: DetailsChange) => void;
  /** Absent where the user may not delete the file. */
  onDelete?: () => void;
}

/** "View Details": size, creation, and the editable name and description. */
export function FileDetailsForm({ file, readOnly, onClose, onSave, onDelete }: FileDetailsFormProps) {
  useReturnFocus();
  const { base, extension } = detailsNameParts(file.name ?? '');
  const [name, setName] = useState(base);
  const [description, setDescription] = useState(file.description ?? '');
  const [descriptionTouched, setDescriptionTouched] = useState(false);
  const { data: profile } = useQuery<UserProfile>({ queryKey: queryKeys.getMyUserProfile(), enabled: false });

  return (
    <Modal opened onClose={onClose} title="File Details" size="lg" centered>
      <SimpleGrid cols={2} spacing="xl">
        <Stack gap="md">
          <LabelledField label="Size">
            <Text>{formatSize(file.size ?? 0, 1)}</Text>
          </LabelledField>
          <LabelledField label="Created">
            <Text>{createdLine(file, profile)}</Text>
          </LabelledField>
        </Stack>
        <Stack gap="md">
          <TextInput
            label="File Name"
            placeholder="Enter File Name"
            value={name}
            readOnly={readOnly}
            onChange={(event) => setName(event.currentTarget.value)}
            onBlur={() => {
              if (name.trim() === '') setName(base);
            }}
            rightSection={extension ? <Text size="sm" c="dimmed">{extension}</Text> : undefined}
            rightSectionWidth={Math.max(48, extension.length * 9 + 16)}
          />
          <Textarea
            label="Description"
            placeholder="Enter description"
            autosize
            minRows={2}
            value={description}
            readOnly={readOnly}
            onChange={(event) => {
              setDescription(event.currentTarget.value);
              setDescriptionTouched(true);
            }}
          />
        </Stack>
      </SimpleGrid>
      <Group justify="space-between" mt="xl">
        {onDelete ? (
          <Button variant="subtle" color="red" onClick={onDelete}>
            Delete File
          </Button>
        ) : (
          <span />
        )}
        {!readOnly && (
          <Button onClick={() => onSave(detailsChange(file, { base: name, description, descriptionTouched }))}>Save Changes</Button>
        )}
      </Group>
    </Modal>
  );
}
