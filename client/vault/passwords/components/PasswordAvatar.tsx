import { Avatar } from '@mantine/core';
import { passwordInitials } from '../passwordList';
import type { PasswordEntry } from '../passwordRecords';
import { useLinkPreview } from '../usePasswords';

/** The website's logo, else its picture, else the entry's two initials (also when the picture fails). */
export function PasswordAvatar({ entry, size = 36 }: { entry: PasswordEntry; size?: number }) {
  const preview = useLinkPreview(entry.website_url || undefined);
  const picture = preview?.image?.logo || preview?.image?.url || null;
  return (
    <Avatar src={picture} size={size} radius="sm" color="blue" alt="">
      {passwordInitials(entry)}
    </Avatar>
  );
}
