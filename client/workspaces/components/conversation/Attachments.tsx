// The attachments of a message bubble: the grid of files, audio and note and password cards.
import { useMyUserProfile } from '../../../identity/hooks/useMyUserProfile';
import { AttachmentGrid } from '../../attachments/AttachmentGrid';
import type { Message, MessageAttachment } from '../../workspaceRecords';

export { EXPIRED_COPY } from '../../attachments/itemCards';

export function AttachmentList({ message, isExpired }: { message: Message; isExpired: (message: Message, attachment: MessageAttachment) => boolean }) {
  const ownUserId = useMyUserProfile()?.user_id;
  const own = ownUserId !== undefined && String(message.sent_by?.user_id) === String(ownUserId);
  return <AttachmentGrid message={message} own={own} isExpired={isExpired} />;
}
