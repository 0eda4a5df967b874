import { notifications } from '@mantine/notifications';
import { TEXTS } from '../identityTexts';

const TOP = 'top-center' as const;

export function showAccountLockedToast(): void {
  notifications.show({
    title: TEXTS.accountLockedTitle,
    message: TEXTS.accountLocked,
    color: 'red',
    autoClose: 6000,
    withCloseButton: true,
  });
}

export function showErrorToast(text: string, options: { top?: boolean } = {}): void {
  notifications.show({
    message: text,
    color: 'red',
    autoClose: 3000,
    style: { whiteSpace: 'pre-line' },
    ...(options.top ? { position: TOP } : {}),
  });
}
