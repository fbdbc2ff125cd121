import { invokeCommand } from './invoke';

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple: boolean;
  filters: FileFilter[];
}

export const AUDIO_FILE_DIALOG: OpenDialogOptions = {
  multiple: false,
  filters: [{ name: 'Audio', extensions: ['mp3', 'wav', 'm4a'] }],
};

/** The chosen file's absolute path; null when cancelled. A list arrives only for multiple selection. */
export function openFileDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return invokeCommand<string | string[] | null>('plugin:dialog|open', { options });
}
