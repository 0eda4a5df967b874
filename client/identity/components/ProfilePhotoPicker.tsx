import 'react-image-crop/dist/ReactCrop.css';
import { ActionIcon, Box, Button, Group, Stack, Text } from '@mantine/core';
import { useEffect, useRef, useState, type ReactNode, type Ref, type RefObject } from 'react';
import ReactCrop, { type PixelCrop } from 'react-image-crop';
import { pickFiles } from '../../core/host/host';
import { exceedsProfilePhotoLimit, profilePhotoLimitMiB, settings } from '../../core/settings/settings';
import { useOnline } from '../hooks/useOnline';
import { TEXTS } from '../identityTexts';
import { calculateDefaultCrop, cropProfilePhoto, PROFILE_PHOTO_TYPE } from '../profile/photoCrop';
import { showErrorToast } from './identityToasts';

export interface ProfilePhotoPickerProps {
  /** The avatar the upload button sits on. */
  avatar: ReactNode;
  /** Takes the cropped photo; the picker resets once it resolves and stays open when it rejects. */
  onSave: (photo: File, contentType: string) => Promise<void>;
  /** Told when a chosen photo is being cropped, so the owner can hide what the editor replaces. */
  onCroppingChange?: (cropping: boolean) => void;
}

function CameraIcon() {
  return (
    <svg width={16} height={16} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true">
      <path d="M4 8h3l2-3h6l2 3h3v11H4z" /><circle cx="12" cy="13" r="3.5" />
    </svg>
  );
}

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('Unreadable file')));
    reader.onerror = () => reject(reader.error ?? new Error('Unreadable file'));
    reader.readAsDataURL(file);
  });
}

export interface ChosenPhoto {
  file: File;
  dataUrl: string;
}

/**
 * Asks for one PNG or JPEG picture; one above the size limit is refused with a toast. Null when
 * nothing usable was chosen.
 */
export async function choosePhoto(filterName = 'Image'): Promise<ChosenPhoto | null> {
  let picked: File | undefined;
  try {
    [picked] = await pickFiles({
      defaultPath: '.',
      filters: [{ name: filterName, extensions: ['png', 'jpeg', 'jpg'] }],
      accept: 'image/png, image/jpeg',
    });
  } catch {
    return null;
  }
  if (!picked) return null;
  if (exceedsProfilePhotoLimit(picked.size, settings.PROFILE_PHOTO_SIZE_LIMIT)) {
    showErrorToast(TEXTS.photoTooLarge(profilePhotoLimitMiB(settings.PROFILE_PHOTO_SIZE_LIMIT)));
    return null;
  }
  try {
    return { file: picked, dataUrl: await readAsDataUrl(picked) };
  } catch {
    // An unreadable file is dropped like a cancelled choice.
    return null;
  }
}

export interface PhotoCropEditorProps {
  dataUrl: string;
  crop: PixelCrop | undefined;
  onCropChange: (crop: PixelCrop) => void;
  imageRef: RefObject<HTMLImageElement | null>;
}

/** The circular square crop over a chosen picture, starting at the largest square in its corner. */
export function PhotoCropEditor({ dataUrl, crop, onCropChange, imageRef }: PhotoCropEditorProps) {
  return (
    <ReactCrop crop={crop} onChange={(pixelCrop) => onCropChange(pixelCrop)} aspect={1} circularCrop keepSelection>
      <img
        ref={imageRef}
        src={dataUrl}
        alt="Profile photo to crop"
        style={{ maxHeight: 300, maxWidth: '100%', display: 'block' }}
        onLoad={(event) => onCropChange(calculateDefaultCrop(event.currentTarget))}
      />
    </ReactCrop>
  );
}

/** The round camera button at the lower right of an avatar. */
export function PhotoUploadButton({ onClick, ref }: { onClick: () => void; ref?: Ref<HTMLButtonElement> }) {
  return (
    <ActionIcon
      ref={ref}
      radius="xl"
      size="md"
      aria-label="Upload Profile Photo"
      title="Upload Profile Photo"
      onClick={onClick}
      style={{ position: 'absolute', right: -4, bottom: -4, boxShadow: '0 0 0 2px var(--mantine-color-body)' }}
    >
      <CameraIcon />
    </ActionIcon>
  );
}

/** The avatar with an upload button; a chosen photo is checked for size and cropped to a circle. */
export function ProfilePhotoPicker({ avatar, onSave, onCroppingChange }: ProfilePhotoPickerProps) {
  const online = useOnline();
  const [file, setFile] = useState<File | null>(null);
  const [dataUrl, setDataUrl] = useState<string | null>(null);
  const [crop, setCrop] = useState<PixelCrop>();
  const [saving, setSaving] = useState(false);
  const image = useRef<HTMLImageElement>(null);
  const editor = useRef<HTMLDivElement>(null);
  const upload = useRef<HTMLButtonElement>(null);
  const refocus = useRef(false);

  // The editor takes the upload button's place: as it goes with the focus on its Discard or Save, the
  // button that opened it, back again, takes the focus.
  useEffect(() => {
    if (dataUrl || !refocus.current) return;
    refocus.current = false;
    upload.current?.focus();
  }, [dataUrl]);

  const reset = () => {
    refocus.current = editor.current?.contains(document.activeElement) ?? false;
    setFile(null);
    setDataUrl(null);
    setCrop(undefined);
    setSaving(false);
    onCroppingChange?.(false);
  };

  const choose = async () => {
    const chosen = await choosePhoto();
    if (!chosen) return;
    setFile(chosen.file);
    setDataUrl(chosen.dataUrl);
    setCrop(undefined);
    onCroppingChange?.(true);
  };

  const save = async () => {
    if (!file || !crop || !image.current || crop.width <= 0 || crop.height <= 0) return;
    setSaving(true);
    try {
      const photo = await cropProfilePhoto(image.current, crop, file.name);
      await onSave(photo, PROFILE_PHOTO_TYPE);
      reset();
    } catch {
      // The editor stays open: "Save Photo" may be pressed again, "Discard" closes it.
      setSaving(false);
    }
  };

  if (dataUrl) {
    return (
      <Stack ref={editor} align="center" gap="sm" data-testid="photo-crop-editor">
        <PhotoCropEditor dataUrl={dataUrl} crop={crop} onCropChange={setCrop} imageRef={image} />
        <Text size="sm" ta="center" maw={360}>{TEXTS.adjustCrop}</Text>
        <Group>
          <Button variant="default" onClick={reset} disabled={saving}>Discard</Button>
          <Button onClick={() => void save()} loading={saving} disabled={!crop}>Save Photo</Button>
        </Group>
      </Stack>
    );
  }

  return (
    <Box pos="relative" w="fit-content" mx="auto">
      {avatar}
      {online && <PhotoUploadButton ref={upload} onClick={() => void choose()} />}
    </Box>
  );
}
