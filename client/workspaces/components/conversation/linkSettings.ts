import { settings } from '../../../core/settings/settings';
import { hostList, type LinkSettings } from '../../messageLinks';

export const LINK_SETTINGS: LinkSettings = {
  videoHosts: hostList(settings.VIDEO_EMBED_HOSTS),
  videoEmbedUrl: settings.VIDEO_EMBED_URL ?? '',
  postHosts: hostList(settings.POST_CARD_HOSTS),
  mapSearchUrl: settings.MAP_SEARCH_URL ?? '',
};
